#!/usr/bin/env bash
# Fails on any include against the direction of dependence:
#   app      -> stats, textout, files, platform
#   files    -> textout/print_sink.h, stats/numeric.h, stats/fault.h, stats/poll.h and
#               stats/single_array.h, platform
#   textout  -> stats, platform
#   stats    -> nothing outside stats
#   platform -> nothing of the program
# and on any system header of the operating system outside platform/.
# Usage: check-includes.sh [source directory]
set -u
cd "${1:-$(dirname "$0")/..}" || exit 2
status=0
complain() { echo "$1: $2"; status=1; }

allowed() {  # folder of the including file, included path
  local from=$1 to=$2
  case "$from:$to" in
    "$from:$from"/*) return 0 ;;
    app:stats/* | app:textout/* | app:files/* | app:platform/*) return 0 ;;
    files:textout/print_sink.h | files:stats/numeric.h | files:stats/fault.h | files:stats/poll.h | files:stats/single_array.h | files:platform/*) return 0 ;;
    textout:stats/* | textout:platform/*) return 0 ;;
  esac
  return 1
}

for folder in app stats textout files platform; do
  for file in "$folder"/*.h "$folder"/*.cc; do
    [ -f "$file" ] || continue
    while IFS= read -r line; do
      number=${line%%:*}
      text=${line#*:}
      if [[ $text =~ ^#include\ \"([^\"]+)\" ]]; then
        allowed "$folder" "${BASH_REMATCH[1]}" ||
          complain "$file:$number" "includes ${BASH_REMATCH[1]} against the direction of dependence"
      elif [[ $text =~ ^#include\ \<((unistd|termios|fcntl|signal|dirent|poll|pthread)\.h|sys/[a-z_]+\.h)\> ]]; then
        [ "$folder" = platform ] ||
          complain "$file:$number" "includes <${BASH_REMATCH[1]}>: only platform/ talks to the operating system"
      fi
    done < <(grep -n '^#include' "$file")
  done
done
[ $status = 0 ] && echo "every include points the allowed way"
exit $status
