package main


func main() {
}
