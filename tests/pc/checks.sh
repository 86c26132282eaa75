# checks.sh -- the pass and fail lines of the recording tests' scripts, and their expect; sourced by them
# after they set work (their temporary folder) and failures=0.

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# expect NAME STATUS MESSAGE COMMAND...: COMMAND's status is STATUS and its standard error holds MESSAGE.
expect() {
    name=$1 want=$2 message=$3
    shift 3
    "$@" >"$work/out" 2>"$work/err"
    status=$?
    if [ "$status" -ne "$want" ]; then
        fail "$name: status $status, expected $want: $(head -c 600 "$work/err")"
    elif [ -n "$message" ] && ! grep -qF -- "$message" "$work/err"; then
        fail "$name: no \"$message\" in: $(head -c 600 "$work/err")"
    else
        pass "$name: $(head -c 300 "$work/err")"
    fi
}
