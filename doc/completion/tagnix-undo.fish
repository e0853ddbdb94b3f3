# fish completion for tagnix-undo: its one word, a *.log file (or a folder on
# the way to one), or one of its options.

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
set -l first 'test (count (commandline -opc)) -eq 1'
complete -c tagnix-undo -n $first -l last -d 'take the newest run of the journal back'
complete -c tagnix-undo -n $first -l list -d 'show the runs of the journal'
complete -c tagnix-undo -n $first -l folder -d 'print the folder line of this folder'
complete -c tagnix-undo -n $first -l help -d 'print the usage text'
complete -c tagnix-undo -n $first -l version -d 'print the version'
