#include "Exception.h"
#include "Forms.h"
#include "Unit1.h"

// The program takes no arguments; the toolkit is given none either.
int main(int, char**) {
  try {
    Application->Initialize();
    Application->CreateForm(Form1Description, Form1);
    Application->Run();
  } catch (const Exception& E) {
    Application->ShowException(E);
  } catch (...) {
    Application->ShowException(Exception(""));
  }
  return 0;
}
