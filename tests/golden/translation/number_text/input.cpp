/*
 * Joins numbers into text through std::to_string, printing n=42, 84 and a43b.
 */
#include <iostream>
#include <string>

int main() {
    int n = 42;
    std::string label = "n=" + std::to_string(n);
    std::cout << label << std::endl;
    std::cout << std::to_string(n * 2) << std::endl;
    std::string line = "a" + std::to_string(n + 1) + "b";
    std::cout << line << std::endl;
    return 0;
}
