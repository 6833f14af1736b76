#!/bin/sh
# Renews the screenshots of the README from the bundled examples, after
# `sh tools/run-example.sh` has run them into build/examples/:
#
#   sh tools/page-screenshots.sh
#
# docs/norax-html-validation.png and docs/norax-html-analysis.png are the top
# of each example's NORAX.HTML, 1200 x 2000; docs/norax-map-validation.png
# and docs/norax-map-analysis.png the map section alone, as the page draws it
# without scripts; docs/norax-map-search.png the validation map coloured by
# percent difference with a link found by its nodes, as the page's own script
# leaves it; docs/compare-html-midvale.png the comparison of the two examples
# (norax-compare, written into build/examples/compare); docs/norax-html-speeds-vmt.png
# the base year's sections of observed speeds and VMT against the inventory;
# docs/norax-map-periods.png the Midvale period example's map in the PM peak. Headless Chromium
# renders every page from the local file; nothing leaves the machine.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
examples=${EXAMPLES:-$root/build/examples}
docs=$root/docs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# shot PAGE PNG WIDTH,HEIGHT
shot() {
  timeout 120 /usr/bin/chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync --proxy-server=127.0.0.1:9 \
    --user-data-dir="$work/profile" --hide-scrollbars --force-device-scale-factor=1 --window-size="$3" \
    --screenshot="$2" "file://$1" >/dev/null 2>&1
}

# map_page RUN OUT [JS]: the run's page with JS run after its own script,
# then the map section left alone on the page, 950 pixels wide.
map_page() {
  sed "s|</body></html>|<script>$3;var m=document.querySelector('.mapsec');document.body.replaceChildren(m);document.body.style.width='900px';</script></body></html>|" \
    "$1/NORAX.HTML" > "$2"
}

shot "$examples/base-year-validation/NORAX.HTML" "$docs/norax-html-validation.png" 1200,2000
# The speed and VMT sections of the base year, alone on the page.
sed "s|</body></html>|<script>var s=document.getElementById('speeds');document.body.replaceChildren(s,s.nextElementSibling);document.body.style.width='1100px';</script></body></html>|" \
  "$examples/base-year-validation/NORAX.HTML" > "$work/speeds.html"
shot "$work/speeds.html" "$docs/norax-html-speeds-vmt.png" 1200,2600
shot "$examples/future-year-analysis/NORAX.HTML" "$docs/norax-html-analysis.png" 1200,2000
# Without scripts: the map as printed.
for run in base-year-validation:validation future-year-analysis:analysis; do
  sed -e 's|<script>(function(){$|<script type="text/plain">(|' \
      -e "s|</body></html>|<script>var m=document.querySelector('.mapsec');document.body.replaceChildren(m);document.body.style.width='900px';</script></body></html>|" \
      "$examples/${run%%:*}/NORAX.HTML" > "$work/${run##*:}.html"
  shot "$work/${run##*:}.html" "$docs/norax-map-${run##*:}.png" 950,900
done
map_page "$examples/base-year-validation" "$work/search.html" \
  "var s=document.querySelector('select[data-map=measure]');s.value='percent_difference';s.dispatchEvent(new Event('change'));var i=document.querySelector('input.mapfind');i.value='8 9';i.dispatchEvent(new Event('input'))"
shot "$work/search.html" "$docs/norax-map-search.png" 950,960
# The Midvale period example's map coloured by percent difference in the PM
# peak, with the page's own selectors.
map_page "$examples/midvale-periods" "$work/period.html" \
  "var p=document.querySelector('select[data-map=period]');p.value=p.options[3].value;var s=document.querySelector('select[data-map=measure]');s.value='percent_difference';s.dispatchEvent(new Event('change'))"
shot "$work/period.html" "$docs/norax-map-periods.png" 950,960

"$root/build/norax-compare" "$examples/base-year-validation" "$examples/future-year-analysis" \
  --names 2026,2045 --out "$examples/compare" >/dev/null
shot "$examples/compare/COMPARE.HTML" "$docs/compare-html-midvale.png" 1300,1500
