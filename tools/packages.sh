# The Debian packages the build, the tests and the game need. Sourced by
# ./test and ./play; installs only what is missing.
LASHLINE_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libglm-dev nlohmann-json3-dev libstb-dev fonts-dejavu-core
  libglfw3-dev libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libopenal-dev
  xvfb xauth x11-utils
  emscripten chromium fonttools nodejs
  clang libfuzzer-14-dev libclang-rt-14-dev clang-tidy clang-format
  libcurl4-openssl-dev libcpp-httplib-dev libsqlite3-dev zlib1g-dev libpq-dev postgresql curl
)

ensure_packages() {
  local missing=()
  for p in "${LASHLINE_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# npm for the browser tests' one npm package (playwright-core). Debian's
# nodejs comes without it, NodeSource's nodejs with it (and then Debian's
# npm package cannot be installed beside it), so it is installed only when
# the command is missing.
ensure_npm() {
  command -v npm >/dev/null 2>&1 && return 0
  ensure_packages npm
}

# The browser tests' node modules (web/node_modules), from the lock file.
ensure_web_modules() {
  ensure_npm
  [ -f web/node_modules/playwright-core/package.json ] && return 0
  (cd web && npm ci --no-audit --no-fund)
}
