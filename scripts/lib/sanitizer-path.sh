# Sourced by the scripts that run sanitized programs (scripts/test, scripts/tsan, scripts/fuzz).
#
# sanitizer_path <path>: the path as the value of a sanitizer option. The sanitizers split their
# options at spaces, ":" and ",", so a checkout in "My Projects" would end every sanitized
# program at its start ("expected '='"); a value in quotes is taken whole. It is quoted with the
# kind of quote it does not hold; a path that holds both cannot be given, and this says so.
sanitizer_path() {
  case $1 in
    *\'*\"* | *\"*\'*)
      echo "the sanitizers cannot be given a path that holds both ' and \": $1 (move the checkout)" >&2
      return 1
      ;;
    *\'*) printf '"%s"' "$1" ;;
    *) printf "'%s'" "$1" ;;
  esac
}
