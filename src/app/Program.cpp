/*
 * Runs the form application from start to finish, finalizing it even when an exception was
 * handled.
 */
#include "Program.h"

#include "Forms.h"

int RunProgram(const TFormDescription<TForm1>& Description) {
  try {
    Application->Initialize();
    Application->CreateForm(Description, Form1);
    Application->Run();
  } catch (...) {
    Application->HandleException(nullptr);
  }
  Application->Finalize();
  return 0;
}
