#!/usr/bin/env bash
# CPack builds a .deb that holds the same tree under /usr, that lintian
# accepts, whose declared dependencies cover every library the running
# program loads, and that installs and removes cleanly in a scratch root.
source "$(dirname "$0")/install_lib.sh" "$@"

(cd "$work" && cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/*.deb 2>/dev/null | head -n 1)
[[ -n $deb ]] || fail "cpack wrote no .deb"

[[ $(dpkg-deb -f "$deb" Package) == ruvo ]] || fail "the package is not named ruvo"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libicu72 libfontconfig1 qt6-qpa-plugins; do
  [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

if command -v lintian >/dev/null; then
  # Errors fail; warnings are shown. This build carries sanitizers, which
  # only the build type decides, so it is checked as it is.
  lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 \
    || { cat "$work/lintian.log" >&2; fail "lintian reports errors"; }
  echo "lintian: $(grep -c '' "$work/lintian.log") remarks, no errors"
  cat "$work/lintian.log"
else
  echo "lintian is not installed (scripts/install-deps.sh installs it): not run"
fi

dpkg-deb -x "$deb" "$work/root"
[[ -x $work/root/usr/bin/ruvo ]] || fail "no /usr/bin/ruvo in the package"
check_share_tree "$work/root/usr"
printf 'opened by the packaged ruvo\n' >"$work/opened.txt"
check_starts "$work/root/usr/bin/ruvo" "$work/opened.txt"

# On a clean system only the packages named in Depends, and theirs in turn,
# are there. Every file the running program mapped (libraries, the platform
# plugin and what it loads) must come from one of those.
closure=$(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances $(dpkg-deb -f "$deb" Depends | sed 's/([^)]*)//g; s/|[^,]*//g; s/,/ /g') \
  2>/dev/null | grep -v '^ ' | sed 's/:.*//' | sort -u)
mapfile -t libraries < <(grep -o '/[^ ]*\.so[^ ]*' "$work/maps" | sort -u)
# dpkg may know a library under /lib, where /usr/lib is the same folder; one
# query for all (owners come as "package[:arch][, package…]: path").
owners=$(dpkg -S "${libraries[@]}" "${libraries[@]#/usr}" 2>/dev/null | sed 's|: /usr/|: /|') || true
missing=()
owned=0
for library in "${libraries[@]}"; do
  owner=$(awk -F': ' -v path="${library#/usr}" '$2 == path { sub(/[:,].*/, "", $1); print $1; exit }' <<<"$owners")
  [[ -n $owner ]] || continue # not from a package: nothing a clean system lacks
  owned=$((owned + 1))
  grep -qx "$owner" <<<"$closure" || missing+=("$library ($owner)")
done
((${#missing[@]} == 0)) || fail "loaded from packages the .deb does not depend on: ${missing[*]}"
((owned > 0)) || fail "dpkg named the package of no loaded library"
echo "clean-system check: ${#libraries[@]} libraries loaded, $owned of them from packages, each one among the $(wc -l <<<"$closure") packages that ruvo's Depends pulls in"

# Installed and removed in a scratch root, nothing of ruvo stays behind.
# Dependencies are the check above: the scratch root holds none of them.
target=$work/target
mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates" "$target/var/log"
touch "$target/var/lib/dpkg/status"
dpkg --root="$target" --force-depends --force-script-chrootless -i "$deb" >"$work/dpkg.log" 2>&1 \
  || { cat "$work/dpkg.log" >&2; fail "dpkg could not install the package"; }
[[ -x $target/usr/bin/ruvo ]] || fail "dpkg installed no /usr/bin/ruvo"
dpkg --root="$target" --force-depends --force-script-chrootless --purge ruvo >>"$work/dpkg.log" 2>&1 \
  || { cat "$work/dpkg.log" >&2; fail "dpkg could not remove the package"; }
left=$(cd "$target" && find . -path ./var -prune -o ! -type d -print)
[[ -z $left ]] || fail "files left after removal: $left"
[[ ! -e $target/usr/share/doc/ruvo ]] || fail "the documentation folder was left behind"
echo "$(basename "$deb") holds ruvo; Depends: $depends; installs and purges cleanly"
