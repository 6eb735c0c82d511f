#!/usr/bin/env bash
# `cmake --install` into a scratch prefix lays out the program, its desktop
# entry, icons and metainfo, all valid, and the installed program starts.
source "$(dirname "$0")/install_lib.sh" "$@"

prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install failed"; }
[[ -x $prefix/bin/ruvo ]] || fail "no program at $prefix/bin/ruvo"
check_share_tree "$prefix"
check_starts "$prefix/bin/ruvo"
echo "install tree complete under $prefix"
