

x = 3
if (r_truth()) {
    ;
} else {
    if (r_truth()) {
        ;
    } else {
        ;
    }
}
