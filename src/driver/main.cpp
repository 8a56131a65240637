#include "driver/main_program.h"

int main() {
  return RunProgram();
}
