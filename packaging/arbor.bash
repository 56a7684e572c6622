# bash completion for arbor
_arbor() {
  local cur prev words cword
  _init_completion || return
  local commands="run build dump check --help --version"
  if [ "$cword" -eq 1 ]; then
    COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    return
  fi
  case $prev in
    --language)
      COMPREPLY=($(compgen -W "en cs sk pl de fr es it nl pt ru hu" -- "$cur"))
      return ;;
    --ticks | --tick-ms | --memory-limit)
      return ;;
    --print-dir | --cd)
      _filedir -d
      return ;;
    --drive | --peer)
      return ;;
    --port)
      compopt -o nospace
      COMPREPLY=($(compgen -W "COM1= COM2= COM3= COM4=" -- "$cur"))
      return ;;
    -o | --input | --screenshot | --audio-out | --music-out | --soundfont | --render-log)
      _filedir
      return ;;
    --audio-device)
      COMPREPLY=($(compgen -W "default fail" -- "$cur"))
      return ;;
  esac
  if [[ $cur == -* ]]; then
    case ${words[1]} in
      run) COMPREPLY=($(compgen -W "--language --headless --realtime --warnings --verbose --fullscreen --ticks --input --screenshot --audio-out --music-out --soundfont --audio-device --cd --print-dir --tick-ms --drive --port --peer --sandbox --registry --allow-native --render-log --memory-limit --help" -- "$cur")) ;;
      build) COMPREPLY=($(compgen -W "-o --exe --help" -- "$cur")) ;;
      dump) COMPREPLY=($(compgen -W "-o --help" -- "$cur")) ;;
    esac
    return
  fi
  _filedir '@(exe|EXE|arb|img)'
}
complete -F _arbor arbor
