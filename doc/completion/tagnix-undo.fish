# fish completion for tagnix-undo: its one word, a *.log file (or a folder on
# the way to one).

function __tagnix_undo_logs
    # The word as the program gets it: commandline -ct keeps the quotes and
    # backslashes as typed (Show\ 01\ \[A), which no file name holds. A word
    # that cannot be read so (a backslash at its end) gets nothing.
    set -l cur (string unescape -- (commandline -ct))
    set -q cur[1]; or return
    for name in $cur*
        if test -d $name
            echo $name/
        else if string match -q -- '*.log' $name
            echo $name
        end
    end
end

complete -c tagnix-undo -f
complete -c tagnix-undo -n 'test (count (commandline -opc)) -eq 1' -a '(__tagnix_undo_logs)'
