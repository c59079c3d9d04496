#!/usr/bin/env bash
# Runs the Playwright suite for CTest: node, playwright-core (npm ci here, done by test.sh) and
# Debian's chromium must be there. Missing, the suite is skipped (exit 77) on a developer's
# machine and fails in CI, where a skip would hide that it never ran.
set -u
cd "$(dirname "$0")"
missing=""
command -v node >/dev/null 2>&1 || missing="node"
[ -d node_modules/playwright-core ] || missing="$missing playwright-core (npm ci in tests/web/e2e)"
[ -x "${CHROMIUM:-/usr/bin/chromium}" ] || missing="$missing chromium"
command -v Xvfb >/dev/null 2>&1 || missing="$missing Xvfb"
command -v xdotool >/dev/null 2>&1 || missing="$missing xdotool"
command -v curl >/dev/null 2>&1 || missing="$missing curl"
if [ -n "$missing" ]; then
  echo "The web panel's browser tests need:$missing" >&2
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi
exec node --test web_panel.e2e.mjs live_keys.e2e.mjs
