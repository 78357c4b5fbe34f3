#!/usr/bin/env bash
# Validates the AppStream metainfo as strictly as appstreamcli can: any error, warning or
# remark fails it. Debian 13's appstream 1.0 wants the developer as <developer id=…><name>,
# where Debian 12's appstream 0.16 knew only <developer_name> and reports the newer tag as
# unknown: on 0.16 that one remark is expected, and anything else still fails.
# Usage: check-metainfo.sh APPSTREAMCLI validate METAINFO
#        check-metainfo.sh APPSTREAMCLI validate-tree ROOT   (an installed tree, with the desktop
#                                                             entry and icons the metainfo names)
set -uo pipefail
appstreamcli=$1 verb=$2 path=$3
report=$("$appstreamcli" "$verb" --no-net --pedantic --strict "$path")
status=$?
echo "$report"
[ $status -eq 0 ] && exit 0

version=$("$appstreamcli" --version | grep -Eo '[0-9]+\.[0-9.]+' | head -n 1)
others=$(grep -E '^[EWI]: ' <<<"$report" | grep -Ev '^I: [^ ]+: unknown-tag developer$')
if [ "${version%%.*}" = 0 ] && [ -z "$others" ]; then
  echo "check-metainfo: appstream $version does not know <developer> yet; nothing else to report"
  exit 0
fi
exit 1
