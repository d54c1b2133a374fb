#!/usr/bin/env bash
# The picture of --plot on terminals of two sizes, in UTF-8 and on a
# terminal whose locale names only ASCII: the screen cell for cell (the bars
# and the box line as wide as the terminal less one column, as many rows as
# its print window has room for), and exit status 0.
source "$(dirname "$0")/lib.sh"

values=$here/../cases/plot-of-a-skewed-set/in/KORVANEX.WRT
for size in 80x25 120x40; do
  width=${size%x*}; lines=${size#*x}
  for charset in utf8:C.UTF-8 ascii:C; do
    name=${charset%:*}
    new_run "plot_${name}_$size"
    cp "$values" "$run/work/KORVANEX.WRT"
    pane_env="LANG=${charset#*:}" pane_args=--plot
    start_run "$width" "$lines"
    wait_for_end
    expect_screen "$screens/plot_${name}_$size.txt"
    expect_status 0
  done
done
finish
