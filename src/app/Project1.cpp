#include "Program.h"

// The program takes no arguments; the toolkit is given none either.
int main(int, char**) {
  return RunProgram(Form1Description);
}
