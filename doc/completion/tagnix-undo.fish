# fish completion for tagnix-undo: its one word, a *.log file (or a folder on
# the way to one).

function __tagnix_undo_logs
    # The word as typed, without the quote that opens it.
    set -l cur (string replace -r -- '^[\'"]' '' (commandline -ct))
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
