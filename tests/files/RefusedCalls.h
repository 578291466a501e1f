#pragma once

// Makes the kernel refuse chosen system calls of this process from now on, as a file system or a
// permission would, through a seccomp filter; for children forked by a test only.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <vector>

namespace RefusedCalls {

// A call refused with Error; when Flags is not 0, only where its argument Argument has one of them.
struct TRefusal {
  long Call;
  int Error;
  unsigned Argument = 0;
  std::uint32_t Flags = 0;
};

// Opening an unnamed file, refused as a file system without O_TMPFILE does. O_TMPFILE carries
// O_DIRECTORY, which other opens use too, so only its own bit is looked at.
inline constexpr TRefusal NoUnnamedFiles{SYS_openat, EOPNOTSUPP, 2, O_TMPFILE & ~O_DIRECTORY};
// Giving a file away, refused as it is to anyone but root.
inline constexpr TRefusal NoOwnerChange{SYS_fchown, EPERM};

// Installs the refusals; false when the kernel takes no filter.
inline bool Refuse(std::initializer_list<TRefusal> Refusals) {
  constexpr std::uint32_t CallAt = offsetof(seccomp_data, nr);
  constexpr std::uint32_t ArchAt = offsetof(seccomp_data, arch);
  std::vector<sock_filter> Program;
  const auto Add = [&](sock_filter F) { Program.push_back(F); };
  Add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ArchAt));
#if defined(__x86_64__)
  Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0));
#elif defined(__aarch64__)
  Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_AARCH64, 1, 0));
#else
  return false;
#endif
  Add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  for (const TRefusal& R : Refusals) {
    // Each refusal reloads the call number, since a flag test replaces it.
    Add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, CallAt));
    if (R.Flags == 0) {
      Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(R.Call), 0, 1));
    } else {
      Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(R.Call), 0, 3));
      // The argument's low 32 bits, little-endian.
      Add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                   std::uint32_t(offsetof(seccomp_data, args) + 8 * R.Argument)));
      Add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, R.Flags, 0, 1));
    }
    Add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (std::uint32_t(R.Error) & SECCOMP_RET_DATA)));
  }
  Add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog Filter{static_cast<unsigned short>(Program.size()), Program.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &Filter) == 0;
}

} // namespace RefusedCalls
