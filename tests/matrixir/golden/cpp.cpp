/*
 * Prints the results of fixed branches, counting loops and a vector walk, computed from constants
 * without any input.
 */
#include <iostream>
#include <vector>
using namespace std;

int add(int a, int b) {
    return a + b;
}

int main() {
    int x = 10;
    int y = x * 2 + 1;
    if (x > 5) {
        cout << "big" << endl;
    } else if (x > 2) {
        cout << "medium" << endl;
    } else {
        cout << "small" << endl;
    }
    int i = 0;
    while (i < 3) {
        i += 1;
    }
    for (int k = 0; k < 3; k++) {
        cout << k << endl;
    }
    vector<int> items = {1, 2, 3};
    for (int item : items) {
        cout << item << endl;
    }
    cout << items[0] << endl;
    cout << add(x, y) << endl;
    long p = 5, q = 2;
    q *= p;
    long big = p > q ? p : q;
    cout << p << " " << q << endl;
    // With p at 5 and q at 10 the quotient -4 / 10 truncates to 0.
    long r = (p - 9) / q;
    return 0;
}
