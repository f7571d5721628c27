#!/usr/bin/env bash
# The installed library from C, as a user builds against it: the build
# tree installed into a scratch folder (DESTDIR), examples/c/count.c built
# there with pkg-config's flags and run in a copy of the installed
# examples, where its line must be the nine state counts of the batch
# tool's CSV row of generation 100. Then the same program linked with the
# static archive. Leaves nothing behind.
#
# Environment: KESSARIN_BUILD_DIR (the build tree), KESSARIN_BATCH (the
# built batch tool), KESSARIN_C_FLAGS (flags the library was built with
# that its users need too: the sanitizers of a sanitized build).
set -euo pipefail

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
DESTDIR="$root" cmake --install "$KESSARIN_BUILD_DIR" --prefix /usr >/dev/null
pkgconfig=$(dirname "$(find "$root" -name kessarin.pc)")
libdir=$(dirname "$pkgconfig")
cp -r "$root/usr/share/kessarin/examples" "$scratch/examples"

# shellcheck disable=SC2086 # the flags are words
cc ${KESSARIN_C_FLAGS:-} -o "$scratch/count" "$scratch/examples/c/count.c" \
    $(PKG_CONFIG_PATH="$pkgconfig" pkg-config --cflags --libs kessarin)
counts=$(cd "$scratch/examples" && LD_LIBRARY_PATH="$libdir" "$scratch/count")
expected=$(cd "$scratch/examples" && "$KESSARIN_BATCH" -q -n 100 | tail -n 1 | cut -d, -f3-11 | tr , ' ')
echo "count.c: $counts"
echo "kessarin-batch: $expected"
[ -n "$expected" ] && [ "$counts" = "$expected" ] || { echo "FAIL: count.c against the shared library" >&2; exit 1; }

# The static archive, its own libraries from Libs.private.
# shellcheck disable=SC2086
cc ${KESSARIN_C_FLAGS:-} -o "$scratch/count-static" "$scratch/examples/c/count.c" \
    $(PKG_CONFIG_PATH="$pkgconfig" pkg-config --cflags kessarin) "$libdir/libkessarin.a" \
    $(PKG_CONFIG_PATH="$pkgconfig" pkg-config --static --libs-only-l kessarin | sed 's/-lkessarin//')
static_counts=$(cd "$scratch/examples" && "$scratch/count-static")
[ "$static_counts" = "$expected" ] || { echo "FAIL: count.c against the static archive: $static_counts" >&2; exit 1; }
