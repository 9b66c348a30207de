#!/bin/sh
# The Debian packages on the machine this runs on (as root, after `make package`): installs
# dist/*.deb, runs the installed programs from /usr/bin with no build tree involved, checks the
# settings file's owner and mode, lints the packages, and purges them again. Exits non-zero on any
# failure; the packages are purged whatever happened.
set -u
cd "$(dirname "$0")/.." || exit 2
export DEBIAN_FRONTEND=noninteractive

if [ "$(id -u)" != 0 ]; then
    echo "test-package.sh: run as root (it installs and removes packages)" >&2
    exit 2
fi
set -- dist/*.deb
if [ ! -f "$1" ]; then
    echo "test-package.sh: no package in dist/ (run make package first)" >&2
    exit 2
fi
names=$(for deb in "$@"; do dpkg-deb -f "$deb" Package; done | tr '\n' ' ')

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
purge() {
    # shellcheck disable=SC2086
    apt-get purge -y -qq $names >/dev/null 2>&1
}
trap purge EXIT

installs=""
for deb in "$@"; do installs="$installs ./$deb"; done
# shellcheck disable=SC2086
if ! apt-get install -y -qq $installs; then
    echo "FAIL: apt-get install of$installs"
    exit 1
fi

# A clean environment: the settings come from /etc/zelt/zelt.ini, the sample from its installed
# place, nothing from a build tree or the caller's variables.
run() {
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/nonexistent QT_QPA_PLATFORM=offscreen "$@"
}

out=$(run /usr/bin/zelt-order --version 2>&1) || fail "zelt-order --version: exit $?: $out"
echo "zelt-order --version: $out"
out=$(run /usr/bin/zelt-order --test-data search ZI 2>&1)
[ $? -eq 0 ] && [ -n "$out" ] || fail "zelt-order --test-data search ZI: $out"
out=$(run /usr/bin/zelt-order --data /usr/share/zelt/sample search ZI 2>&1)
[ $? -eq 0 ] && [ -n "$out" ] || fail "zelt-order --data /usr/share/zelt/sample search ZI: $out"
# The sample keeps two faults on purpose for the check to find (exit 1).
out=$(run /usr/bin/zelt-catalogue check /usr/share/zelt/sample 2>&1)
status=$?
[ $status -le 1 ] && echo "$out" | grep -q WIS-CHK ||
    fail "zelt-catalogue check of the installed sample: exit $status: $out"
for program in zelt-pricelist zelt-catalogue zelt-server zelt-bench; do
    out=$(run "/usr/bin/$program" --version 2>&1) || fail "$program --version: exit $?: $out"
done

# The workgroup password: readable by the group zelt, by nobody else.
owner=$(stat -c '%a %U %G' /etc/zelt/zelt.ini)
[ "$owner" = "640 root zelt" ] || fail "/etc/zelt/zelt.ini is $owner, not 640 root zelt"
if command -v setpriv >/dev/null 2>&1; then
    out=$(run setpriv --reuid=nobody --regid=nogroup --groups=zelt \
        /usr/bin/zelt-order --test-data search ZI 2>&1)
    [ $? -eq 0 ] && [ -n "$out" ] || fail "a member of zelt cannot search the sample: $out"
    out=$(run setpriv --reuid=nobody --regid=nogroup --clear-groups \
        /usr/bin/zelt-order --test-data search ZI 2>&1)
    [ $? -eq 3 ] || fail "a user outside zelt logged on with the system's password: $out"
fi

# The service is installed, not enabled.
[ -f /lib/systemd/system/zelt-server.service ] || [ -f /usr/lib/systemd/system/zelt-server.service ] ||
    fail "the zelt-server unit is not installed"
[ ! -e /etc/systemd/system/multi-user.target.wants/zelt-server.service ] ||
    fail "installing enabled the zelt-server service"
if command -v systemd-analyze >/dev/null 2>&1; then
    out=$(systemd-analyze verify --man=no zelt-server.service 2>&1) && [ -z "$out" ] ||
        fail "systemd-analyze verify zelt-server.service: $out"
fi

# The desktop package brings Qt's own translations along where the system takes recommends.
for deb in "$@"; do
    if [ "$(dpkg-deb -f "$deb" Package)" = zelt-pricelist ]; then
        dpkg-deb -f "$deb" Recommends | grep -q qt6-translations-l10n ||
            fail "zelt-pricelist does not recommend qt6-translations-l10n"
    fi
done

if command -v lintian >/dev/null 2>&1; then
    # Warnings are listed; an error fails.
    lintian --fail-on error --tag-display-limit 0 "$@" || fail "lintian found errors"
else
    fail "lintian is missing"
fi

purge
trap - EXIT
for path in /usr/bin/zelt-order /usr/bin/zelt-server /usr/share/zelt /etc/zelt/zelt.ini \
    /etc/default/zelt-server; do
    [ ! -e "$path" ] || fail "$path is left after the purge"
done

[ "$failures" -eq 0 ] || exit 1
echo "PASS: the packages install, run, lint and purge cleanly"
