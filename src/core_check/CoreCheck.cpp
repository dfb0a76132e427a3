// Built from every object of every core target with Qt Core, Network and SerialPort alone; see
// CMakeLists.txt beside it. Running it only states that the link succeeded.
#include <cstdio>

int main() {
    std::puts("core targets link without widgets");
    return 0;
}
