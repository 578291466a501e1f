#include "Program.h"

#include "Exception.h"
#include "Forms.h"

int RunProgram(const TFormDescription<TForm1>& Description) {
  try {
    Application->Initialize();
    Application->CreateForm(Description, Form1);
    Application->Run();
  } catch (const Exception& E) {
    Application->ShowException(E);
  } catch (...) {
    Application->ShowException(Exception(""));
  }
  Application->Finalize();
  return 0;
}
