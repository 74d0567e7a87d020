#!/usr/bin/env bash
# Fails, listing file:line, when an #include runs against the direction of the libraries:
#   platform -> records -> widgets, device -> reports, dialogs, workouts -> app
# A folder includes its own layer and those below it only; two folders of one layer include
# each other one way at most; records/ and device/ include no GUI header (Qt's GUI modules,
# platform/ui/, widgets/). tests/, benchmarks/ and fuzz/ stand outside the layers, above all.
# Usage: scripts/check-includes.sh [source root]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

declare -A layer=([platform]=0 [records]=1 [widgets]=2 [device]=2
                  [reports]=3 [dialogs]=3 [workouts]=3 [app]=4
                  [tests]=9 [benchmarks]=9 [fuzz]=9)
layered=(platform records widgets device reports dialogs workouts app)
gui_modules=(QtGui QtWidgets QtCharts QtPrintSupport QtMultimedia QtMultimediaWidgets QtOpenGLWidgets)
qt=${QT_HEADERS:-$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || true)}
if [ ! -d "$qt/QtWidgets" ]; then
  echo "check-includes: Qt headers not found (set QT_HEADERS)" >&2
  exit 2
fi

is_gui_header() {   # <QWidget>, <QtWidgets/QWidget>, <QtWidgets>
  local name=$1 m
  for m in "${gui_modules[@]}"; do
    [[ $name == "$m" || $name == "$m"/* || -e $qt/$m/$name ]] && return 0
  done
  return 1
}

found=""
declare -A pairs   # "from to" -> file:line list, for folders of one layer
report() { found+="$1: $2"$'\n'; }

for from in "${layered[@]}"; do
  [ -d "$from" ] || continue
  while IFS=: read -r file line text; do
    [[ $text =~ include[[:space:]]*([<\"])([^>\"]*) ]] || continue
    quote=${BASH_REMATCH[1]} target=${BASH_REMATCH[2]}
    if [[ $target == ../* || $target == */../* ]]; then
      report "$file:$line" "include by the path from the root instead: $target"
      continue
    fi
    if [[ $target == */* && -n ${layer[${target%%/*}]+x} ]]; then
      to=${target%%/*}
      if [ "$to" = "$from" ]; then
        continue
      elif (( layer[$to] > layer[$from] )); then
        report "$file:$line" "$from/ includes $to/, a layer above it: $target"
      elif (( layer[$to] == layer[$from] )); then
        pairs["$from $to"]+="$file:$line: $target"$'\n'
      fi
      if [[ ($from == records || $from == device) && ($to == widgets || $target == platform/ui/*) ]]; then
        report "$file:$line" "$from/ includes a widget header: $target"
      fi
    elif [[ ($from == records || $from == device) && $quote == "<" ]] && is_gui_header "$target"; then
      report "$file:$line" "$from/ includes a GUI header: <$target>"
    fi
  done < <(grep -rnE --include='*.h' --include='*.cpp' '^\s*#\s*include\s*[<"]' "$from" || true)
done

# Two folders of one layer that include each other: both directions are listed.
for key in "${!pairs[@]}"; do
  read -r a b <<<"$key"
  [[ -n ${pairs["$b $a"]+x} ]] || continue
  while IFS= read -r hit; do
    [ -n "$hit" ] && report "${hit%%: *}" "$a/ and $b/ include each other: ${hit#*: }"
  done <<<"${pairs[$key]}"
done

[ -z "$found" ] && exit 0
printf '%s' "$found" | sort -t: -k1,1 -k2,2n
exit 1
