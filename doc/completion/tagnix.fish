# fish completion for tagnix.
# Word 1: a file of the current folder (no folder); fish quotes blanks and
# brackets. A pattern (with * or ?) is left as typed. Words 2 and 3: the
# option words verbose and multiple.

function __tagnix_files
    # The word as the program gets it: commandline -ct keeps the quotes and
    # backslashes as typed (Show\ 01\ \[A), which no file name holds. A word
    # that cannot be read so (a backslash at its end) gets nothing.
    set -l cur (string unescape -- (commandline -ct))
    set -q cur[1]; or return
    string match -q -- '*[*?]*' $cur; and return
    for name in $cur*
        test -d $name; or echo $name
    end
end

function __tagnix_words
    set -l words (commandline -opc)
    switch (count $words)
        case 2
            echo verbose
            echo multiple
        case 3
            switch $words[3]
                case 'v*'
                    echo multiple
                case 'm*'
                    echo verbose
                case '*'
                    echo verbose
                    echo multiple
            end
    end
end

complete -c tagnix -f
complete -c tagnix -n 'test (count (commandline -opc)) -eq 1' -a '(__tagnix_files)'
complete -c tagnix -n 'test (count (commandline -opc)) -ge 2' -a '(__tagnix_words)'
