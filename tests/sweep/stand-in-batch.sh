#!/usr/bin/env bash
# Stands in for kessarin-batch in the sweep tests until the real tool is
# built: takes the options a sweep passes, reads the rule file, and writes
# statistics that depend on every option but the thread count.
set -euo pipefail
rings= stats= rule=rulekess generations=1000 every=1 key=
while [ $# -gt 0 ]; do
  case $1 in
    --stats=*) stats=${1#*=} ;;
    --rule=*) rule=${1#*=} ;;
    --generations=*) generations=${1#*=}; key+=" $1" ;;
    --every=*) every=${1#*=}; key+=" $1" ;;
    --threads=*|--quiet) ;;
    --seed=*|--random=*|--space=*|--region=*|--image=*|--begin=*) key+=" $1" ;;
    --rings) rings=",rings,ring_cells"; key+=" $1" ;;
    *) echo "kessarin-batch: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ -r "$rule" ] || { echo "Rule file \"$rule\" cannot be opened." >&2; exit 1; }
key+=" rule=$(cksum <"$rule" | cut -d" " -f1)"
sum=$(printf "%s\n" $key | sort | cksum | cut -d" " -f1)
{
  echo "generation,changed,state0,state1,state2,state3,state4,state5,state6,state7,state8$rings"
  for ((g = 0; g <= generations; g += every)); do
    echo "$g,$(( (sum + g) % 97 )),$(( sum % 1000 )),1,2,3,4,5,6,7,$g${rings:+,1,4}"
  done
} >"$stats"
