#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when some are missing.
set -euo pipefail
PKGS=(cmake ninja-build g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  libjpeg62-turbo-dev libuemf-dev qt6-base-dev libgl-dev xvfb xauth
  libxcb1-dev libxcb-xtest0-dev xclip time fonts-dejavu-core fonts-liberation2 clang
  libclang-rt-14-dev
  qt6-multimedia-dev libfluidsynth-dev timgm6mb-soundfont libsndfile1-dev libpocketsphinx-dev
  libsphinxbase-dev pocketsphinx-en-us pocketsphinx-testdata libgstreamer1.0-dev
  libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-libav)
# Media editing: GStreamer Editing Services (its library brings the nle and ges plugins) and the
# "bad" plugins for the Windows Media muxer, AAC, the ID3 muxer and the devices' providers.
PKGS+=(libges-1.0-dev gstreamer1.0-plugins-bad)
# Text to speech (espeak-ng with its voices).
PKGS+=(libespeak-ng-dev espeak-ng-data)
# The web window's browser engine (Qt WebEngine).
PKGS+=(qt6-webengine-dev)
# The Debian package (scripts/package.sh): CPack's DEB generator finds the libraries' packages;
# the package's check runs lintian on it.
PKGS+=(dpkg-dev file lintian)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
