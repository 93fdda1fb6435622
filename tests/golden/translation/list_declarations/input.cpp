/*
 * Fills one vector by push_back and another from a list, printing size 4, element 30, sum 6 and
 * 50.
 */
#include <iostream>
#include <vector>

int main() {
    std::vector<int> xs;
    for (int i = 1; i <= 4; i++) {
        xs.push_back(i * 10);
    }
    std::cout << xs.size() << std::endl;
    std::cout << xs[2] << std::endl;
    std::vector<int> ys = {1, 2, 3};
    int total = 0;
    for (int y : ys) {
        total += y;
    }
    std::cout << total << std::endl;
    std::cout << xs[0] + xs[3] << std::endl;
    return 0;
}
