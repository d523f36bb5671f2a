# The command line of a script of ours, read as the programs read theirs (sourced, not run):
# --help (or -h) prints the comment at the head of the script and ends it with status 0; a word
# that starts with "-" and is none of the script's options ends it with status 2, named on one
# line of standard error; an option's value is taken whatever it looks like; after "--" every
# word is an operand. A script calls, with the options it takes (a value marked by "="):
#
#   read_options --hostile --add-library= -- "$@"
#
# and finds the options given in `options` ("--hostile", "--add-library=PATH"), the other words
# in `operands`, both in order.

# usage_of SCRIPT: the comment at its head, after the "#!" line, without the "# ".
usage_of() {
    sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$1"
}

# wrong WHAT: says what is wrong with the command line, and ends the script with status 2.
wrong() {
    echo "$script: $1 (see $script --help)" >&2
    exit 2
}

read_options() {
    script=scripts/$(basename "$0")
    local taken=()
    while (($# > 0)) && [[ $1 != -- ]]; do
        taken+=("$1")
        shift
    done
    shift
    options=()
    operands=()
    while (($# > 0)); do
        local word=$1 name value known=
        shift
        if [[ $word == -- ]]; then
            operands+=("$@")
            return
        fi
        if [[ $word == -h || $word == --help ]]; then
            usage_of "$0"
            exit 0
        fi
        if [[ $word != -?* ]]; then
            operands+=("$word")
            continue
        fi
        name=${word%%=*}
        for option in "${taken[@]+"${taken[@]}"}"; do
            if [[ $option == "$name" ]]; then
                known=switch
            elif [[ $option == "$name=" ]]; then
                known=value
            fi
        done
        case $known in
        switch)
            [[ $word == "$name" ]] || wrong "$name takes no value"
            options+=("$name")
            ;;
        value)
            if [[ $word == *=* ]]; then
                value=${word#*=}
            elif (($# > 0)); then
                value=$1
                shift
            else
                wrong "$name needs a value"
            fi
            options+=("$name=$value")
            ;;
        *)
            wrong "unknown option \"$name\""
            ;;
        esac
    done
}
