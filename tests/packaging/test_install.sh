#!/bin/sh
# Installs the build tree BUILD into a temporary prefix and checks what was installed, as an IT
# person would find it: the programs run from the prefix on the installed sample, the settings
# file is not readable by everyone, and the desktop entry, metainfo, man pages, completions and
# systemd unit pass their validators.
#   test_install.sh BUILD VERSION [--lookup]
# --lookup checks instead that the installed programs find the installed sample by themselves
# (--test-data) and say VERSION.
set -u
build=$1
version=$2
mode=${3:-}
app_id=org.zeltpricelist.PriceList

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
skip() {
    echo "SKIP: $*"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/usr
if ! cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi

# The installed programs must not read the settings of the user running the test, nor a
# system-wide /etc/zelt/zelt.ini: the account comes from the installed settings file.
mkdir -p "$tmp/home"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" QT_QPA_PLATFORM=offscreen
unset ZELT_DATA_FOLDER ZELT_COMPANY_NAME ZELT_COMPANY_ADDRESS
ini=$prefix/etc/zelt/zelt.ini
setting() { sed -n "/^\[$1\]/,/^\[/s/^$2=//p" "$ini" | head -n 1; }
if [ -f "$ini" ]; then
    ZELT_WORKGROUP_USER=$(setting workgroup user)
    ZELT_WORKGROUP_PASSWORD=$(setting workgroup password)
    export ZELT_WORKGROUP_USER ZELT_WORKGROUP_PASSWORD
fi
sample=$prefix/share/zelt/sample

if [ "$mode" = --lookup ]; then
    for program in zelt-pricelist zelt-order zelt-catalogue zelt-server zelt-bench; do
        out=$("$prefix/bin/$program" --version 2>&1) || fail "$program --version: exit $?"
        echo "$out" | grep -q "$version" || fail "$program --version does not say $version: $out"
    done
    # An installed program, outside the build tree, opens <prefix>/share/zelt/sample ...
    out=$("$prefix/bin/zelt-order" --test-data search ZI 2>&1)
    status=$?
    [ $status -eq 0 ] && [ -n "$out" ] ||
        fail "installed zelt-order --test-data search ZI: exit $status: $out"
    # ... and not the build tree's sample: without the installed one it has none.
    mv "$sample" "$sample.aside"
    out=$("$prefix/bin/zelt-order" --test-data search ZI 2>&1)
    status=$?
    [ $status -eq 3 ] && echo "$out" | grep -q "share/zelt/sample" ||
        fail "installed zelt-order --test-data without the installed sample: exit $status: $out"
    mv "$sample.aside" "$sample"
    [ "$failures" -eq 0 ] || exit 1
    echo "PASS"
    exit 0
fi

# ---- the files --------------------------------------------------------------------------------
for f in bin/zelt-pricelist bin/zelt-order bin/zelt-catalogue bin/zelt-server bin/zelt-bench; do
    [ -x "$prefix/$f" ] || fail "$f is not installed"
done
for f in share/zelt/sample/ZELT2019-1.mdb share/zelt/sample/System.mdw \
    share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
    share/icons/hicolor/scalable/apps/$app_id.svg share/icons/hicolor/256x256/apps/$app_id.png \
    share/bash-completion/completions/zelt-order share/bash-completion/completions/zelt-catalogue \
    lib/systemd/system/zelt-server.service etc/default/zelt-server \
    share/doc/zelt-server/examples/nginx-zelt-server.conf \
    share/doc/zelt-tools/copyright share/doc/zelt-tools/changelog.Debian.gz \
    share/doc/zelt-pricelist/copyright share/doc/zelt-server/copyright; do
    [ -f "$prefix/$f" ] || fail "$f is not installed"
done
# Nothing beside the programs: the settings live in etc, not in bin.
[ ! -e "$prefix/bin/zelt.ini" ] || fail "a zelt.ini is installed beside the programs"

# The settings file holds the workgroup password.
if [ -f "$ini" ]; then
    mode_bits=$(stat -c %a "$ini")
    [ "$mode_bits" = 640 ] || fail "etc/zelt/zelt.ini has mode $mode_bits, not 640"
    for key in "workgroup user" "workgroup password" "company name"; do
        # shellcheck disable=SC2086
        [ -n "$(setting $key)" ] || fail "etc/zelt/zelt.ini has no $key"
    done
    grep -q '^;folder=' "$ini" || fail "etc/zelt/zelt.ini does not show the data folder setting"
else
    fail "etc/zelt/zelt.ini is not installed"
fi

# ---- the programs, from the prefix, on the installed sample -----------------------------------
out=$("$prefix/bin/zelt-order" --data "$sample" search ZI 2>&1)
status=$?
[ $status -eq 0 ] && [ -n "$out" ] ||
    fail "installed zelt-order search ZI on the installed sample: exit $status: $out"
# The sample keeps two faults on purpose for the check to find (exit 1); 3 would be a catalogue
# that could not be opened.
out=$("$prefix/bin/zelt-catalogue" check "$sample" 2>&1)
status=$?
[ $status -le 1 ] && echo "$out" | grep -q "WIS-CHK" ||
    fail "installed zelt-catalogue check of the installed sample: exit $status: $out"
out=$("$prefix/bin/zelt-server" --data "$tmp/no-such-folder" 2>&1)
[ $? -eq 3 ] || fail "installed zelt-server on a missing folder does not exit 3: $out"
out=$("$prefix/bin/zelt-pricelist" "$tmp/no-such-folder" 2>&1)
[ $? -eq 1 ] && echo "$out" | grep -q "no-such-folder" ||
    fail "installed zelt-pricelist on a missing folder: $out"

# ---- man pages: one per program, each with its exit statuses ----------------------------------
for program in zelt-pricelist zelt-order zelt-catalogue zelt-server zelt-bench; do
    page=$prefix/share/man/man1/$program.1.gz
    if [ ! -f "$page" ]; then
        fail "no man page for $program"
        continue
    fi
    gzip -dc "$page" | grep -q '^\.SH EXIT STATUS' || fail "$program(1) has no EXIT STATUS"
    if command -v groff >/dev/null 2>&1; then
        warnings=$(gzip -dc "$page" | groff -man -Tutf8 -ww -z 2>&1)
        [ -z "$warnings" ] || fail "$program(1): $warnings"
    fi
done

# ---- desktop entry and metainfo -----------------------------------------------------------------
desktop=$prefix/share/applications/$app_id.desktop
if command -v desktop-file-validate >/dev/null 2>&1; then
    out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] ||
        fail "desktop-file-validate: $out"
else
    skip "desktop-file-validate is missing (desktop-file-utils)"
fi
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$prefix/bin/$exec_name" ] || fail "the desktop entry starts $exec_name, not an installed program"
grep -q "^Icon=$app_id\$" "$desktop" || fail "the desktop entry's icon is not $app_id"
if command -v appstreamcli >/dev/null 2>&1; then
    out=$(appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" 2>&1) ||
        fail "appstreamcli validate: $out"
else
    skip "appstreamcli is missing (appstream)"
fi

# ---- the systemd unit ---------------------------------------------------------------------------
unit=$prefix/lib/systemd/system/zelt-server.service
grep -q '^ExecStart=/usr/bin/zelt-server$' "$unit" || fail "the unit does not start /usr/bin/zelt-server"
for setting in DynamicUser=yes ProtectSystem=strict SupplementaryGroups=zelt \
    'ExecReload=/bin/kill -HUP $MAINPID' EnvironmentFile=-/etc/default/zelt-server; do
    grep -qxF "$setting" "$unit" || fail "the unit lacks $setting"
done
if command -v systemd-analyze >/dev/null 2>&1; then
    # Verified where it was installed: the program it starts is the one in the prefix.
    mkdir -p "$tmp/units"
    sed "s|^ExecStart=/usr/bin/|ExecStart=$prefix/bin/|" "$unit" >"$tmp/units/zelt-server.service"
    out=$(systemd-analyze verify --man=no "$tmp/units/zelt-server.service" 2>&1) && [ -z "$out" ] ||
        fail "systemd-analyze verify: $out"
else
    skip "systemd-analyze is missing (systemd)"
fi

# ---- bash completion ----------------------------------------------------------------------------
if [ -f /usr/share/bash-completion/bash_completion ]; then
    # The words offered for a command line, as bash would complete it at its end.
    complete_words() {
        bash -c '
            . /usr/share/bash-completion/bash_completion
            . "$1"
            shift
            COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
            COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
            func=$(complete -p "$1" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
            "$func" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
            printf "%s\n" "${COMPREPLY[@]}"' complete "$@"
    }
    completions=$prefix/share/bash-completion/completions
    out=$(complete_words "$completions/zelt-catalogue" zelt-catalogue i)
    echo "$out" | grep -qx install && echo "$out" | grep -qx import ||
        fail "zelt-catalogue i<Tab> offers: $out"
    out=$(complete_words "$completions/zelt-order" zelt-order --test-data de)
    echo "$out" | grep -qx decode && echo "$out" | grep -qx detail ||
        fail "zelt-order --test-data de<Tab> offers: $out"
    out=$(complete_words "$completions/zelt-order" zelt-order --test-data build WTT --)
    echo "$out" | grep -qx -- --choose && ! echo "$out" | grep -qx -- --batch ||
        fail "zelt-order ... build PART --<Tab> offers: $out"
else
    skip "bash-completion is missing"
fi

[ "$failures" -eq 0 ] || exit 1
echo "PASS"
