

i = 0
while (r_truth()) {
    i = ;
}
;
