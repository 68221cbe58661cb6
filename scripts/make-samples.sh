#!/usr/bin/env bash
# Draws the sample pictures of sample/ with ImageMagick: simple scenes of
# gradients and shapes, each of another size and proportion, so that a fresh
# build has something to show. Run it again only to change the samples.
set -euo pipefail
cd "$(dirname "$0")/../sample"
font=DejaVu-Sans-Bold

convert -size 1600x1000 gradient:'#0f2027-#2c5364' \
  -fill '#ffd86b' -draw 'circle 1150,330 1150,200' \
  -fill '#1b3a2f' -draw 'polygon 0,1000 0,720 300,560 620,760 900,600 1250,800 1600,640 1600,1000' \
  -fill '#27543f' -draw 'polygon 0,1000 0,860 420,740 800,900 1200,780 1600,900 1600,1000' \
  -font "$font" -pointsize 64 -fill white -annotate +80+140 'Evening hills' \
  -quality 88 evening-hills.jpg

convert -size 1280x960 gradient:'#ff9966-#ff5e62' \
  -fill '#fff3b0' -draw 'circle 640,620 640,420' \
  -fill '#355c7d' -draw 'rectangle 0,700 1280,960' \
  -stroke '#c8d6e5' -strokewidth 6 -draw 'line 100,760 520,760' -draw 'line 700,820 1180,820' \
  -stroke none -font "$font" -pointsize 56 -fill '#2d1e2f' -annotate +60+110 'Sunset sea' \
  -quality 88 sunset-sea.jpg

convert -size 900x1200 gradient:'#a8edea-#fed6e3' \
  -fill '#6a4c93' -draw 'roundrectangle 150,250 750,1000 60,60' \
  -fill '#f9f871' -draw 'circle 450,520 450,380' \
  -fill '#1982c4' -draw 'polygon 250,950 450,700 650,950' \
  -font "$font" -pointsize 60 -fill '#22223b' -annotate +120+150 'Portrait' \
  -quality 88 portrait-shapes.jpg

convert -size 1920x1080 xc:'#101820' \
  -fill '#fee715' -draw 'rectangle 0,0 640,1080' \
  -fill '#f96167' -draw 'rectangle 640,0 1280,1080' \
  -fill '#4deeea' -draw 'rectangle 1280,0 1920,1080' \
  -fill '#101820' -draw 'circle 960,540 960,240' \
  -font "$font" -pointsize 90 -fill white -annotate +760+570 'Stripes' \
  -quality 88 colour-stripes.jpg

convert -size 800x600 pattern:checkerboard -scale 800x600 \
  -fill '#00000080' -draw 'rectangle 100,100 700,500' \
  -font "$font" -pointsize 72 -fill '#ffcc00' -annotate +170+330 'Checkers' \
  -quality 88 checkers.jpg

convert -size 1200x800 radial-gradient:'#fdfbfb-#4b79a1' \
  -fill '#e63946' -draw 'ellipse 600,400 300,180 0,360' \
  -fill '#f1faee' -draw 'ellipse 600,400 150,90 0,360' \
  -font "$font" -pointsize 60 -fill '#1d3557' -annotate +60+100 'Target' \
  -quality 88 target.png.jpg
mv target.png.jpg target.jpg

convert -size 640x480 gradient:'#134e5e-#71b280' \
  -font "$font" -pointsize 48 -fill white -gravity center -annotate +0+0 'Morvel' \
  splash.png
ls -l
