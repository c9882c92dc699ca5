# What ./play says and runs, kept apart so tests can read it.

# ./play's own options, then the game's.
play_usage() {
  cat <<'TEXT'
usage: ./play [lashline options]    build the game and play it
       ./play web [--lan] [--port N]
                                    build the browser version and serve it
  web         serve the browser version on http://127.0.0.1:8080/ (Ctrl-C stops it)
  --lan       with web: also on the machine's network addresses, for a phone
              on the same network (the addresses are printed)
  --port N    with web: another port, 1..65535 (0: any free one)
With a display the options go to the game window as they are. Without one
./play runs them headless: the bot plays unless --bot or --touches says who
does, 300 frames unless --frames, --levels or --touches says how long, and
the last frame is written to build/play-last-frame.png unless --screenshot
or --levels says otherwise.
TEXT
}

# The headless run's options for the user's options "$@", in PLAY_ARGS:
# only what the user left out is added, so nothing is given twice.
play_headless_args() {
  local headless=false frames=false levels=false plays=false picture=false
  local a
  for a in "$@"; do
    case "$a" in
      --headless) headless=true ;;
      --frames | --frames=*) frames=true ;;
      --levels | --levels=*) levels=true ;;
      --bot) plays=true ;;
      --touches | --touches=*) plays=true frames=true ;;  # a script plays to its end
      --screenshot | --screenshot=*) picture=true ;;
    esac
  done
  PLAY_ARGS=()
  $headless || PLAY_ARGS+=(--headless)
  # Somebody has to play, or the picture shows a figure standing at the start.
  $plays || PLAY_ARGS+=(--bot)
  $frames || $levels || PLAY_ARGS+=(--frames 300)
  PLAY_ARGS+=("$@")
  $picture || $levels || PLAY_ARGS+=(--screenshot build/play-last-frame.png)
}
