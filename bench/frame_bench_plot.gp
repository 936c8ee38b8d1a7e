# Frame time against strip width for both join forms, from the CSV that
# frame_bench writes (--csv-out). Run as
#   gnuplot -e "csv='bench/frame_bench_results.csv'; png='docs/bench-frame-time.png'" bench/frame_bench_plot.gp
# Rows come in pairs per width, restart first, then degenerate; columns by number:
#   20/21/22 demo start-view median/min/max, 23 baseline start-view median,
#   28/29/30 demo culled-view median/min/max, 31 baseline culled-view median.
if (!exists("csv")) csv = 'bench/frame_bench_results.csv'
if (!exists("png")) png = 'docs/bench-frame-time.png'

set datafile separator ","
set datafile commentschars "#"
set datafile columnheaders
set terminal pngcairo size 1200,520 font "sans,11"
set output png

# The settings line of the CSV becomes the title.
settings = system("head -n1 '" . csv . "' | sed 's/^# //'")
set multiplot layout 1,2 title "Median frame time (bars: min-max over the timed frames)\n" . settings font "sans,9" noenhanced

set logscale x
set xtics ("2" 2, "12" 12, "50" 50, "200" 200)
set xrange [1.6:250]
set xlabel "strip width (quads per strip)"
set ylabel "frame time, ms"
set yrange [0:*]
set grid ytics
set key top right

set title "start view: all three copies"
plot csv every 2::0 using 1:20:21:22 with yerrorlines lw 2 pt 7 lc rgb "#1f77b4" title "demo, restart", \
     csv every 2::1 using 1:20:21:22 with yerrorlines lw 2 pt 5 lc rgb "#d62728" title "demo, degenerate", \
     csv every 2::0 using 1:23 with lines dt 2 lw 1.5 lc rgb "#1f77b4" title "baseline, restart", \
     csv every 2::1 using 1:23 with lines dt 2 lw 1.5 lc rgb "#d62728" title "baseline, degenerate"

set title "culled view: one copy drawn"
plot csv every 2::0 using 1:28:29:30 with yerrorlines lw 2 pt 7 lc rgb "#1f77b4" title "demo, restart", \
     csv every 2::1 using 1:28:29:30 with yerrorlines lw 2 pt 5 lc rgb "#d62728" title "demo, degenerate", \
     csv every 2::0 using 1:31 with lines dt 2 lw 1.5 lc rgb "#1f77b4" title "baseline, restart", \
     csv every 2::1 using 1:31 with lines dt 2 lw 1.5 lc rgb "#d62728" title "baseline, degenerate"

unset multiplot
