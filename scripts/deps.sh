# Sourced by the scripts: installs the Debian packages the build needs when missing.
# Keep this the one list of packages.
KELVOR_PACKAGES=(
  cmake ninja-build g++ pkg-config zlib1g-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev lld mingw-w64-common
  libexpat1-dev libcairo2-dev python3
  libx11-dev libxtst-dev xvfb
  espeak-ng lame libmpg123-dev mpg123
  libcpp-httplib-dev libcurl4-openssl-dev
  libfreetype-dev fonts-dejavu-core fonts-materialdesignicons-webfont
  valgrind libxml2-utils time procps strace
)

kelvor_ensure_packages() {
  local missing=()
  local pkg
  for pkg in "${KELVOR_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}
