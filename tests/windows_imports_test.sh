#!/usr/bin/env bash
# Lists what a built quorbel.exe imports and fails on any call beyond those the program, its
# C and C++ run-times and MinGW's start-up make, so that no thread, process or debugger call
# creeps in (winpthreads' SuspendThread, GetThreadContext, OpenProcess, IsDebuggerPresent).
# Usage: windows_imports_test.sh QUORBEL_EXE
set -euo pipefail
exe=$1

allowed=(
  # The console channel: the standard handles, reads, writes, code pages and the exit.
  KERNEL32.dll:ExitProcess KERNEL32.dll:GetACP KERNEL32.dll:GetConsoleCP
  KERNEL32.dll:GetConsoleMode KERNEL32.dll:GetConsoleOutputCP KERNEL32.dll:GetLastError
  KERNEL32.dll:GetStdHandle KERNEL32.dll:MultiByteToWideChar KERNEL32.dll:ReadFile
  KERNEL32.dll:WideCharToMultiByte KERNEL32.dll:WriteFile
  # The back-trace of the run-time error report, and C++ exceptions: libgcc's SEH unwinder.
  KERNEL32.dll:RaiseException KERNEL32.dll:RtlCaptureContext KERNEL32.dll:RtlLookupFunctionEntry
  KERNEL32.dll:RtlUnwindEx KERNEL32.dll:RtlVirtualUnwind KERNEL32.dll:__C_specific_handler
  # libgcc's win32 threads layer and emulated thread-local storage, for libstdc++'s statics.
  KERNEL32.dll:CloseHandle KERNEL32.dll:CreateSemaphoreW KERNEL32.dll:GetCurrentThreadId
  KERNEL32.dll:ReleaseSemaphore KERNEL32.dll:SetLastError KERNEL32.dll:TlsAlloc
  KERNEL32.dll:TlsFree KERNEL32.dll:TlsGetValue KERNEL32.dll:TlsSetValue
  KERNEL32.dll:WaitForSingleObject
  # MinGW's start-up: its locks, its start-up information, its crash filter, and the
  # relocation of its own image (VirtualQuery, VirtualProtect), in every MinGW program.
  KERNEL32.dll:DeleteCriticalSection KERNEL32.dll:EnterCriticalSection
  KERNEL32.dll:InitializeCriticalSection KERNEL32.dll:LeaveCriticalSection
  KERNEL32.dll:GetStartupInfoA KERNEL32.dll:SetUnhandledExceptionFilter KERNEL32.dll:Sleep
  KERNEL32.dll:VirtualProtect KERNEL32.dll:VirtualQuery KERNEL32.dll:IsDBCSLeadByteEx
  # The C run-time msvcrt.dll, which every Windows has.
  msvcrt.dll:___lc_codepage_func msvcrt.dll:___mb_cur_max_func msvcrt.dll:__getmainargs
  msvcrt.dll:__initenv msvcrt.dll:__iob_func msvcrt.dll:__set_app_type
  msvcrt.dll:__setusermatherr msvcrt.dll:_acmdln msvcrt.dll:_amsg_exit msvcrt.dll:_cexit
  msvcrt.dll:_commode msvcrt.dll:_errno msvcrt.dll:_fmode msvcrt.dll:_initterm
  msvcrt.dll:_onexit msvcrt.dll:abort msvcrt.dll:calloc msvcrt.dll:exit msvcrt.dll:fprintf
  msvcrt.dll:fputc msvcrt.dll:fputs msvcrt.dll:free msvcrt.dll:fwrite msvcrt.dll:localeconv
  msvcrt.dll:malloc msvcrt.dll:memchr msvcrt.dll:memcpy msvcrt.dll:memset msvcrt.dll:realloc
  msvcrt.dll:signal msvcrt.dll:strcmp msvcrt.dll:strerror msvcrt.dll:strlen msvcrt.dll:strncmp
  msvcrt.dll:vfprintf msvcrt.dll:wcslen
)

# objdump -p lists each DLL's imports under its "DLL Name:" line, one "vma hint name" line each.
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '
  /^\tDLL Name: / { dll = $3; next }
  /^$/ { dll = "" }
  dll != "" && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ { print dll ":" $3 }' | sort -u)
[ -n "$imports" ] || { echo "$exe: no imports listed"; exit 1; }
unexpected=$(comm -23 <(echo "$imports") <(printf '%s\n' "${allowed[@]}" | sort -u))
[ -z "$unexpected" ] ||
  { echo "$exe imports calls it should not make: $(xargs <<<"$unexpected")"; exit 1; }
echo "windows imports test passed: $exe ($(wc -l <<<"$imports") calls)"
