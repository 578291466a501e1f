/*
 * Ties forms to the application: the first form created becomes the main one, and closing it ends
 * the event loop. Exceptions from event handlers stop at CallEvent, which has them shown and
 * returns false.
 */
#include "Forms.h"

#include "WidgetHandle.h"

#include <exception>
#include <new>

void TForm::WidgetClosed() {
  SetVisible(false);
  if (Application->MainForm() == this)
    Application->Terminate();
}

bool TForm::ReadProperty(const TPropertyReader& Reader) {
  if (Reader.Name() == "ClientWidth")
    SetClientWidth(Reader.AsInteger());
  else if (Reader.Name() == "ClientHeight")
    SetClientHeight(Reader.AsInteger());
  else
    return TWinControl::ReadProperty(Reader);
  return true;
}

void TForm::Loaded() {
  TWinControl::Loaded();
  ApplyTabOrder();
}

void TApplication::FormCreated(TForm& Form) {
  if (!FMainForm)
    FMainForm = &Form;
}

void TApplication::HandleException(TObject*) {
  try {
    // Rethrows the exception in flight to sort it by type, so this must be called from within a
    // catch block.
    throw;
  } catch (const Exception& E) {
    ShowException(E);
  } catch (const std::bad_alloc&) {
    ShowException(Exception(OutOfMemoryMessage()));
  } catch (const std::exception& E) {
    ShowException(Exception(*E.what() ? E.what() : UnknownErrorMessage));
  } catch (...) {
    ShowException(Exception(UnknownErrorMessage));
  }
}

std::string ErrorBoxText(const std::string& Message) {
  // "Failed" gains a full stop, while "Done." and "Done!" stay, as '!' sorts below '.'. The cast
  // makes UTF-8 bytes above 127 count as higher too.
  if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.')
    return Message + ".";
  return Message;
}

bool CallEvent(TNotifyEvent Event, TObject* Sender) {
  if (!Event)
    return true;
  try {
    Event(Sender);
    return true;
  } catch (...) {
    Application->HandleException(Sender);
    return false;
  }
}
