# Shared by scripts/engine-check and scripts/tree-check: a root of Debian's
# development suite, made with debootstrap in a cache folder and kept between
# runs. Sourced, not run. The mirror is the one this machine's own apt sources
# name.

sid_suite=sid
sid_cache=${VELM_ENGINE_CHECK_CACHE:-$HOME/.cache/velmorandine-engine-check}
sid_root=$sid_cache/root-$sid_suite

# $1: the calling script's name, for messages.
sid_root_prepare() {
  local name=$1
  if [[ $(id -u) -ne 0 ]]; then
    echo "$name: needs root for debootstrap and chroot (run it with sudo)" >&2
    exit 2
  fi
  if ! command -v debootstrap >/dev/null; then
    echo "$name: installing debootstrap"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
  fi
  local mirror
  mirror=$(apt-cache policy | awk '$1 ~ /^[0-9]+$/ && $2 ~ /^https?:/ && $3 ~ /\/main$/ && $3 !~ /-(security|updates|backports)\// {print $2; exit}')
  if [[ -z $mirror ]]; then
    echo "$name: found no Debian mirror in this machine's apt sources" >&2
    exit 2
  fi
  echo "$name: mirror $mirror, suite $sid_suite, root $sid_root"
  if [[ ! -f $sid_root/.velm-bootstrapped ]]; then
    rm -rf --one-file-system "$sid_root"
    mkdir -p "$sid_root"
    debootstrap --variant=minbase "$sid_suite" "$sid_root" "$mirror"
    touch "$sid_root/.velm-bootstrapped"
  fi
  # The suite's Release file may be past its Valid-Until date on a snapshot mirror.
  echo 'Acquire::Check-Valid-Until "false";' >"$sid_root/etc/apt/apt.conf.d/99velm-engine-check"
  echo "deb $mirror $sid_suite main" >"$sid_root/etc/apt/sources.list"
  sid_root_mount
  trap sid_root_unmount EXIT
}

# /proc for everything; /dev/shm and /dev/pts for the tests' audio daemon,
# X server and terminals.
sid_root_mount() {
  mountpoint -q "$sid_root/proc" || mount -t proc proc "$sid_root/proc"
  mkdir -p "$sid_root/dev/shm" "$sid_root/dev/pts"
  mountpoint -q "$sid_root/dev/shm" || mount -t tmpfs -o mode=1777 shm "$sid_root/dev/shm"
  mountpoint -q "$sid_root/dev/pts" || mount -t devpts -o newinstance,ptmxmode=0666 devpts "$sid_root/dev/pts"
}

sid_root_unmount() {
  local point
  for point in dev/pts dev/shm proc; do
    if mountpoint -q "$sid_root/$point"; then umount "$sid_root/$point" || true; fi
  done
}

sid_in_root() {
  chroot "$sid_root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}

# Installs the packages named in the arguments unless the root already has
# exactly this set. $1: a marker name, so two scripts keep their own sets.
sid_root_install() {
  local marker=$sid_root/.velm-packages-$1
  shift
  local wanted="$*"
  if [[ ! -f $marker ]] || [[ $(cat "$marker") != "$wanted" ]]; then
    sid_in_root apt-get update -qq
    sid_in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
    echo "$wanted" >"$marker"
  fi
}
