#!/usr/bin/env bash
# usage: check-plugin-tables.sh OBJDUMP FILE ENTRY [FILE ENTRY ...]
# Each file must export exactly its one entry and import only libraries of the system, and none of
# the synchronisation calls that the oldest systems the hosts run on lack.
set -u
objdump=$1; shift
newer='(SRWLock|ConditionVariable|WaitOnAddress|WakeByAddress|InitOnce|CreateEventEx|CreateMutexEx|CreateSemaphoreEx|InitializeCriticalSectionEx|SynchronizationBarrier)'
system='^(kernel32|user32|gdi32|comdlg32|advapi32|msvcrt|shell32|ole32|oleaut32|comctl32|winmm|version)\.dll$'
status=0
while [ $# -ge 2 ]; do
  file=$1; entry=$2; shift 2
  table=$("$objdump" -p "$file") || { echo "FAIL $file: unreadable"; status=1; continue; }
  exports=$(printf '%s\n' "$table" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p')
  if [ "$exports" != "$entry" ]; then
    echo "FAIL $(basename "$file"): exports '$(echo $exports)', expected '$entry'"; status=1
  fi
  while read -r dll; do
    [ -z "$dll" ] && continue
    if ! printf '%s\n' "$dll" | tr 'A-Z' 'a-z' | grep -qE "$system"; then
      echo "FAIL $(basename "$file"): imports $dll"; status=1
    fi
  done < <(printf '%s\n' "$table" | sed -n 's/^[[:space:]]*DLL Name: //p')
  used=$(printf '%s\n' "$table" | grep -oE "[A-Za-z]*$newer[A-Za-z]*" | sort -u)
  if [ -n "$used" ]; then
    echo "FAIL $(basename "$file"): imports $(echo $used)"; status=1
  fi
  [ $status -eq 0 ] && echo "ok $(basename "$file"): exports $entry"
done
exit $status
