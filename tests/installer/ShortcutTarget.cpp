// Prints, in UTF-8, the program a shell link starts, read through the shell's own IShellLinkW
// as Explorer reads it: ShortcutTarget.exe LINK.

// windows.h first: the shell headers build on its types.
#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <string>

namespace {

int Fail(const char* What, HRESULT Result) {
  std::fprintf(stderr, "ShortcutTarget: %s failed: 0x%08lx\n", What,
               static_cast<unsigned long>(Result));
  return 1;
}

} // namespace

int wmain(int Argc, wchar_t** Argv) {
  if (Argc != 2) {
    std::fputs("usage: ShortcutTarget.exe LINK\n", stderr);
    return 2;
  }
  HRESULT Result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(Result))
    return Fail("CoInitializeEx", Result);
  IShellLinkW* Link = nullptr;
  Result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                            reinterpret_cast<void**>(&Link));
  if (FAILED(Result))
    return Fail("CoCreateInstance(ShellLink)", Result);
  IPersistFile* File = nullptr;
  Result = Link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&File));
  if (FAILED(Result))
    return Fail("QueryInterface(IPersistFile)", Result);
  Result = File->Load(Argv[1], STGM_READ);
  if (FAILED(Result))
    return Fail("IPersistFile::Load", Result);
  wchar_t Target[MAX_PATH];
  // The raw path, as stored: no search for a moved target.
  Result = Link->GetPath(Target, MAX_PATH, nullptr, SLGP_RAWPATH);
  if (Result != S_OK)
    return Fail("IShellLinkW::GetPath", Result);
  const int Bytes = WideCharToMultiByte(CP_UTF8, 0, Target, -1, nullptr, 0, nullptr, nullptr);
  std::string Utf8(static_cast<size_t>(Bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Target, -1, Utf8.data(), Bytes, nullptr, nullptr);
  std::printf("%s\n", Utf8.c_str());
  File->Release();
  Link->Release();
  CoUninitialize();
  return 0;
}
