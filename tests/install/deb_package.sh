#!/usr/bin/env bash
# CPack builds a .deb that holds the same tree under /usr, declares the Qt
# libraries and platform plugins it needs, and whose program starts.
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

dpkg-deb -x "$deb" "$work/root"
[[ -x $work/root/usr/bin/ruvo ]] || fail "no /usr/bin/ruvo in the package"
check_share_tree "$work/root/usr"
check_starts "$work/root/usr/bin/ruvo"
echo "$(basename "$deb") holds ruvo; Depends: $depends"
