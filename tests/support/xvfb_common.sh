# Sourced by the test scripts that run programs under their own Xvfb server.

# xvfb_require <tool>...: exits 77 (skipped) when a tool is missing.
xvfb_require() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed (scripts/deps installs it)"
      exit 77
    fi
  done
}

# The X server has no session bus: without an address libdbus (through SDL) would start one by
# forking the multithreaded program, and a sanitizer build's child can hang on the allocator's lock.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/qrv-test-bus
