#!/bin/bash
# An ssh login to this machine for trying GNU parallel's --sshlogin: a test user "korveltry"
# that logs in only with a key made here, to an sshd that listens on 127.0.0.1:2222 only, allows
# no one else and no passwords. Run as root after
#   apt-get install -y openssh-server
#
#   localhost-ssh.sh start | stop
#
# Then: export PARALLEL_SSH="ssh -F $HOME/.korvel-try-ssh/ssh_config" and use the login
# "2/korvel-try". The test user finds the program through ~korveltry/bin/korvel-stamp-cli, a link
# that start points at the korvel-stamp-cli on root's PATH (or at $KORVEL_CLI).
set -euo pipefail

user=korveltry
dir=${KORVEL_TRY_SSH:-$HOME/.korvel-try-ssh}

start() {
    local home cli
    id "$user" >/dev/null 2>&1 || useradd -m -s /bin/bash "$user"
    # No password at all ("*"): a locked account ("!") would be refused by sshd without PAM.
    usermod -p '*' "$user"
    home=$(getent passwd "$user" | cut -d: -f6)
    install -d -m 700 "$dir"
    [ -f "$dir/id_ed25519" ] || ssh-keygen -q -t ed25519 -N '' -C korvel-try -f "$dir/id_ed25519"
    install -d -m 700 -o "$user" -g "$user" "$home/.ssh" "$home/bin"
    install -m 600 -o "$user" -g "$user" "$dir/id_ed25519.pub" "$home/.ssh/authorized_keys"
    cli=${KORVEL_CLI:-$(command -v korvel-stamp-cli || true)}
    [ -n "$cli" ] && ln -sfn "$(readlink -f "$cli")" "$home/bin/korvel-stamp-cli"
    chmod 755 "$home/bin"
    # ssh runs a login's commands through bash, which reads ~/.bashrc first; Debian's returns
    # early for such shells, so the path goes before everything else.
    # shellcheck disable=SC2016 # the line is written as it stands, for the test user's shell
    grep -q '^PATH="$HOME/bin:$PATH"' "$home/.bashrc" 2>/dev/null ||
        sed -i '1i PATH="$HOME/bin:$PATH"' "$home/.bashrc"
    cat >"$dir/sshd_config" <<CONF
ListenAddress 127.0.0.1
Port 2222
HostKey /etc/ssh/ssh_host_ed25519_key
PidFile /run/korvel-try-sshd.pid
AllowUsers $user
PermitRootLogin no
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
AuthorizedKeysFile .ssh/authorized_keys
UsePAM no
X11Forwarding no
AllowTcpForwarding no
CONF
    echo "[127.0.0.1]:2222 $(cut -d' ' -f1,2 /etc/ssh/ssh_host_ed25519_key.pub)" >"$dir/known_hosts"
    cat >"$dir/ssh_config" <<CONF
Host korvel-try
  HostName 127.0.0.1
  Port 2222
  User $user
  IdentityFile $dir/id_ed25519
  IdentitiesOnly yes
  UserKnownHostsFile $dir/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
CONF
    install -d -m 755 /run/sshd
    if ! { [ -f /run/korvel-try-sshd.pid ] && kill -0 "$(cat /run/korvel-try-sshd.pid)" 2>/dev/null; }; then
        /usr/sbin/sshd -f "$dir/sshd_config"
    fi
    ssh -F "$dir/ssh_config" korvel-try 'echo "ssh 登录可用：$(id -un)@$(hostname)，$(command -v korvel-stamp-cli)"'
}

stop() {
    if [ -f /run/korvel-try-sshd.pid ] && kill -0 "$(cat /run/korvel-try-sshd.pid)" 2>/dev/null; then
        kill "$(cat /run/korvel-try-sshd.pid)"
    fi
}

case ${1:-} in
start) start ;;
stop) stop ;;
*) echo "用法：localhost-ssh.sh start | stop" >&2; exit 2 ;;
esac
