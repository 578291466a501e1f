#pragma once

#include "Unit1.h"

// The program's whole run: starts the application, creates the main form from Description, serves
// events until it closes, and shows in the error box whatever escapes. Always gives 0.
int RunProgram(const TFormDescription<TForm1>& Description);
