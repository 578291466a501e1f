/*
 * Puts the layer's accessible name and description on a window by subclassing it and answering
 * WM_GETOBJECT for its client area. Each such request has oleacc make Windows' standard object,
 * wraps it with copies of the handle's two texts, and returns the wrapper as the message's result.
 * The wrapper answers for the window's own name and description and forwards the other
 * accessibility calls to the standard object. If oleacc or the standard object is not to be had,
 * the request goes on to the window's usual procedure.
 */
#include "Accessible.h"

#include "WindowHandle.h"

#include <commctrl.h>
#include <oleacc.h>

#include <string>

namespace {

// mingw's oleacc library gives a wrong IID_IAccessible; this is the interface's own.
constexpr IID AccessibleIid = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// oleacc.dll is no KnownDLL, so it is not imported, which would let Windows look for it beside
// the program first: it is loaded from System32 alone when a screen reader first asks.
struct TOleacc {
  // Both pointers stay null when the library or the function is not found, so they are tested
  // before use.
  decltype(&CreateStdAccessibleObject) CreateStd = nullptr;
  decltype(&LresultFromObject) Lresult = nullptr;
};

// Nothing checks T against the function found, so the caller must pair the name with its own type.
// A name that the module does not export gives null.
template <typename T> T Function(HMODULE Module, const char* Name) {
  // Through the generic function type, which GCC lets any function pointer become.
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(Module, Name)));
}

// The load runs once, and its outcome is kept: after a failure later calls get the same null
// pointers without another try. The module is never freed, which keeps the pointers valid.
const TOleacc& Oleacc() {
  static const TOleacc Loaded = [] {
    TOleacc Functions;
    if (HMODULE Module = LoadLibraryExW(L"oleacc.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
      Functions.CreateStd = Function<decltype(Functions.CreateStd)>(Module, "CreateStdAccessibleObject");
      Functions.Lresult = Function<decltype(Functions.Lresult)>(Module, "LresultFromObject");
    }
    return Functions;
  }();
  return Loaded;
}

// Windows' standard accessible object of a window, with the layer's name and description.
class TNamedAccessible final : public IAccessible {
public:
  // Takes over the caller's reference to Standard without an AddRef; the destructor gives it back.
  // The texts are the object's own, as a client may hold it longer than the handle lives.
  TNamedAccessible(IAccessible* Standard, std::wstring Name, std::wstring Description)
      : FStandard(Standard), FName(std::move(Name)), FDescription(std::move(Description)) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override {
    if (!Object)
      return E_POINTER;
    if (IsEqualIID(Iid, IID_IUnknown) || IsEqualIID(Iid, IID_IDispatch) ||
        IsEqualIID(Iid, AccessibleIid)) {
      *Object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *Object = nullptr;
    // Other interfaces are refused and not asked of FStandard: a pointer from there would lead to
    // a different object, without these texts, and break COM's rule of one identity.
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++FReferences; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first, because FReferences is gone once the object has deleted itself.
    const ULONG Left = --FReferences;
    if (!Left)
      delete this;
    return Left;
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* Count) override {
    return FStandard->GetTypeInfoCount(Count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT Index, LCID Locale, ITypeInfo** Info) override {
    return FStandard->GetTypeInfo(Index, Locale, Info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID Iid, LPOLESTR* Names, UINT Count, LCID Locale,
                                          DISPID* Ids) override {
    return FStandard->GetIDsOfNames(Iid, Names, Count, Locale, Ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID Id, REFIID Iid, LCID Locale, WORD Flags,
                                   DISPPARAMS* Params, VARIANT* Result, EXCEPINFO* Exception,
                                   UINT* ArgumentError) override {
    return FStandard->Invoke(Id, Iid, Locale, Flags, Params, Result, Exception, ArgumentError);
  }

  // IAccessible: the name and description are the layer's, the rest Windows'.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT Child, BSTR* Name) override {
    // With FName "Zoom", child 0 (CHILDID_SELF) gets "Zoom", while child 3 gets whatever Windows
    // calls that part. An empty FName leaves the window its standard name too.
    if (IsSelf(Child) && !FName.empty())
      return Text(FName, Name);
    return FStandard->get_accName(Child, Name);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT Child, BSTR* Description) override {
    if (IsSelf(Child) && !FDescription.empty())
      return Text(FDescription, Description);
    return FStandard->get_accDescription(Child, Description);
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** Parent) override {
    return FStandard->get_accParent(Parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* Count) override {
    return FStandard->get_accChildCount(Count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT Child, IDispatch** Object) override {
    return FStandard->get_accChild(Child, Object);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT Child, BSTR* Value) override {
    return FStandard->get_accValue(Child, Value);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT Child, VARIANT* Role) override {
    return FStandard->get_accRole(Child, Role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT Child, VARIANT* State) override {
    return FStandard->get_accState(Child, State);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT Child, BSTR* Help) override {
    return FStandard->get_accHelp(Child, Help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* File, VARIANT Child, LONG* Topic) override {
    return FStandard->get_accHelpTopic(File, Child, Topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT Child, BSTR* Shortcut) override {
    return FStandard->get_accKeyboardShortcut(Child, Shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* Child) override {
    return FStandard->get_accFocus(Child);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* Children) override {
    return FStandard->get_accSelection(Children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT Child, BSTR* Action) override {
    return FStandard->get_accDefaultAction(Child, Action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG Flags, VARIANT Child) override {
    return FStandard->accSelect(Flags, Child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* Left, LONG* Top, LONG* Width, LONG* Height,
                                        VARIANT Child) override {
    return FStandard->accLocation(Left, Top, Width, Height, Child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG Direction, VARIANT Start, VARIANT* End) override {
    return FStandard->accNavigate(Direction, Start, End);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG X, LONG Y, VARIANT* Child) override {
    return FStandard->accHitTest(X, Y, Child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT Child) override {
    return FStandard->accDoDefaultAction(Child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT Child, BSTR Name) override {
    return FStandard->put_accName(Child, Name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT Child, BSTR Value) override {
    return FStandard->put_accValue(Child, Value);
  }

private:
  // Private, so that the object can end only through Release, and not on the stack or by a delete
  // elsewhere.
  ~TNamedAccessible() { FStandard->Release(); }

  // The type is tested first, since lVal means something only in a VT_I4 variant.
  static bool IsSelf(const VARIANT& Child) {
    return Child.vt == VT_I4 && Child.lVal == CHILDID_SELF;
  }
  // Gives the caller a new BSTR, which the caller must free. The length is passed along, so the
  // text need not end at a null character.
  static HRESULT Text(const std::wstring& Value, BSTR* Out) {
    if (!Out)
      return E_POINTER;
    *Out = SysAllocStringLen(Value.data(), UINT(Value.size()));
    return *Out ? S_OK : E_OUTOFMEMORY;
  }

  IAccessible* FStandard;
  std::wstring FName, FDescription;
  // Starts at the creator's own reference, which AnswerAccessible releases once the object is
  // handed over.
  ULONG FReferences = 1;
};

// Windows knows a subclass by its procedure and this number together, so setting and removing must
// use the same pair.
constexpr UINT_PTR SubclassId = 1;

LRESULT CALLBACK AnswerAccessible(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR,
                                  DWORD_PTR Data) {
  // Object ids are 32-bit and negative. OBJID_CLIENT is -4, which a 64-bit LPARAM may carry as
  // 0xFFFFFFFC or with its upper half set too; cut to LONG, both compare equal.
  if (Msg == WM_GETOBJECT && LONG(LParam) == OBJID_CLIENT) {
    const auto* Handle = reinterpret_cast<const TWindowHandle*>(Data);
    const TOleacc& Msaa = Oleacc();
    IAccessible* Standard = nullptr;
    if (Msaa.CreateStd && Msaa.Lresult &&
        SUCCEEDED(Msaa.CreateStd(Window, OBJID_CLIENT, AccessibleIid,
                                 reinterpret_cast<void**>(&Standard)))) {
      // The texts are read from the handle at each request, so a changed name shows in the next
      // object made, while those already given out keep the old one.
      auto* Named =
          new TNamedAccessible(Standard, Handle->AccessibleName, Handle->AccessibleDescription);
      const LRESULT Result = Msaa.Lresult(AccessibleIid, WParam, Named);
      // LresultFromObject takes the references it needs, so this drops just the creator's. If it
      // failed, the wrapper ends here and releases Standard with it.
      Named->Release();
      return Result;
    }
  }
  // The last message a window gets: the subclass must be off before the window is gone. The
  // message still goes on to the procedures below.
  if (Msg == WM_NCDESTROY)
    RemoveWindowSubclass(Window, &AnswerAccessible, SubclassId);
  return DefSubclassProc(Window, Msg, WParam, LParam);
}

} // namespace

// Stores the handle's address with the subclass, so Handle must stay where it is for as long as
// the window can be asked. Call it on the window's own thread, as Windows does not subclass across
// threads.
void UseAccessibleTexts(TWindowHandle& Handle) {
  // Setting it again replaces the same subclass, so it is there once.
  SetWindowSubclass(Handle.Window(), &AnswerAccessible, SubclassId,
                    reinterpret_cast<DWORD_PTR>(&Handle));
}
