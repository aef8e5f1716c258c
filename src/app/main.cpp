// Quorvane Player: plays the games made with the Quorvane construction kit.
#include <cstdio>

int main(int, char **) {
  std::puts("Quorvane Player: the game shell is not built yet; the core services and their tests are.");
  return 0;
}
