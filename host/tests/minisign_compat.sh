#!/bin/sh
# minisign itself reads what zorvan-release writes, and the other way round.
#   minisign_compat.sh path/to/zorvan-release
set -eu
tool="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 100000 /dev/urandom > package.tar.gz

ZORVAN_RELEASE_PASSPHRASE= "$tool" keygen ours >/dev/null
"$tool" sign ours.key package.tar.gz >/dev/null
minisign -Vq -p ours.pub -m package.tar.gz
echo "minisign accepts our signature"

cp package.tar.gz tampered.tar.gz
printf 'x' >> tampered.tar.gz
cp package.tar.gz.minisig tampered.tar.gz.minisig
if minisign -Vq -p ours.pub -m tampered.tar.gz 2>/dev/null; then
  echo "minisign accepted a tampered package" >&2; exit 1
fi
if "$tool" verify ours.pub tampered.tar.gz 2>/dev/null; then
  echo "we accepted a tampered package" >&2; exit 1
fi

# minisign signs with our (unencrypted) secret key; we verify its signature
rm package.tar.gz.minisig
minisign -S -s ours.key -m package.tar.gz </dev/null >/dev/null
"$tool" verify ours.pub package.tar.gz >/dev/null
echo "minisign signs with our secret key, and we accept its signature"

# a key and signature made by minisign alone
minisign -G -W -p theirs.pub -s theirs.key >/dev/null
rm package.tar.gz.minisig
minisign -S -s theirs.key -m package.tar.gz >/dev/null
"$tool" verify theirs.pub package.tar.gz >/dev/null
if "$tool" verify ours.pub package.tar.gz 2>/dev/null; then
  echo "a signature by another key was accepted" >&2; exit 1
fi
echo "we accept minisign's own key and signature, and only with its key"
