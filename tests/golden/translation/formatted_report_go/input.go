package main

import "fmt"

func main() {
	total := 0.0
	count := 0
	fmt.Printf("%-8s|%6s|%10s\n", "item", "qty", "price")
	for i := 1; i <= 4; i++ {
		price := float64(i)*2.75 + 0.125
		total += price * float64(i)
		count += i
		fmt.Printf("%-8d|%6d|%10.2f\n", i, i*3, price)
	}
	line := fmt.Sprintf("total %.2f over %d items", total, count)
	fmt.Println(line)
	fmt.Printf("%e %.3g %x %X %o %c %5.1f%%\n", total, total/7, 255, 255, 8, 65, 99.25)
	fmt.Printf("[%5d] [%-5d] [%05d] [%+d] ties %.2f %.1f\n", 42, 42, 42, 42, 1157.625, 0.25)
}
