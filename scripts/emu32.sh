# The user-mode emulator for 32-bit x86 programs, for a machine that cannot run them: sourced by
# test32-emulated.sh and check32-emulated.sh.
#
# qemu-i386 10 or later is needed (older ones crash on threads under Wine). The qemu-user package
# of this Debian release, or of its backports (bookworm's), is fetched through apt from the archive
# this machine's own package sources name, checked as apt checks any package, and unpacked into
# a folder of the build: nothing is installed. While registered, every 32-bit program of this
# machine runs in it: the entry goes when the sourcing script ends.

emu32_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
emu32_entry=zfx-i386
emu32_binfmt=/proc/sys/fs/binfmt_misc

emu32_major() { "$1" --version 2>/dev/null | sed -n 's/^qemu-i386 version \([0-9]*\)\..*/\1/p'; }

# emu32_fetch DIR: leaves DIR/usr/bin/qemu-i386 (version 10 or later) and sets emu32_qemu.
emu32_fetch() {
  local dir=$1
  emu32_qemu=$dir/usr/bin/qemu-i386
  local major
  major=$(emu32_major "$emu32_qemu")
  if [ -n "$major" ] && [ "$major" -ge 10 ]; then return 0; fi
  . /etc/os-release
  local suite=$VERSION_CODENAME
  local archive
  archive=$(bash "$emu32_here/debian-archive.sh" "$VERSION_CODENAME") || {
    echo "emu32: no package source of this machine names Debian's $VERSION_CODENAME main archive" >&2; return 1; }
  local uri=${archive%% *} keyring=${archive#* }
  [ "$suite" = bookworm ] && suite=bookworm-backports
  local apt_dir=$dir/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial"
  echo "deb [signed-by=$keyring] $uri $suite main" >"$apt_dir/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/none"
              -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::Archives=$apt_dir/archives"
              -o APT::Sandbox::User=root -q)
  apt-get "${opts[@]}" update >"$apt_dir/update.log" 2>&1 || { cat "$apt_dir/update.log" >&2; return 1; }
  rm -f "$apt_dir"/qemu-user_*.deb
  (cd "$apt_dir" && apt-get "${opts[@]}" download "qemu-user/$suite" >"$apt_dir/download.log" 2>&1) ||
    { cat "$apt_dir/download.log" >&2; return 1; }
  dpkg-deb -x "$apt_dir"/qemu-user_*.deb "$dir" || return 1
  major=$(emu32_major "$emu32_qemu")
  if [ -z "$major" ] || [ "$major" -lt 10 ]; then
    echo "emu32: $suite's qemu-i386 is ${major:-unusable}; 10 or later is needed" >&2
    return 1
  fi
}

emu32_unregister() { [ -e "$emu32_binfmt/$emu32_entry" ] && echo -1 >"$emu32_binfmt/$emu32_entry"; return 0; }

# emu32_register: runs 32-bit programs in emu32_qemu until the sourcing script ends.
emu32_register() {
  [ "$(id -u)" = 0 ] || { echo "emu32: registering the emulator needs root" >&2; return 1; }
  [ -e "$emu32_binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$emu32_binfmt" || return 1
  # One left by a run that was killed goes first.
  emu32_unregister
  trap emu32_unregister EXIT
  trap 'exit 130' INT TERM
  local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  printf ':%s:M::%s:%s:%s:OCF\n' "$emu32_entry" "$magic" "$mask" "$emu32_qemu" >"$emu32_binfmt/register"
}
